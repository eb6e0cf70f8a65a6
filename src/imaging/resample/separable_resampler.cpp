#include "imaging/resample/separable_resampler.h"

#include "imaging/resample/kept_columns.h"
#include "imaging/resample/summed_rows.h"

namespace QUOR::Impl {

SeparableResampler::SeparableResampler(SourceWindow source, const PixelLayout& target,
                                       FilterPair filters, Threading threading)
    : Resampler(target, source),
      source_(std::move(source)),
      target_(target),
      filters_(std::move(filters)),
      threading_(threading) {}

void SeparableResampler::WriteRows(uint8_t* destination, Range rows) {
  if (!way_) way_ = Begin(rows);
  way_->WriteRows(destination, rows);
}

// The source comes first: a file that lies about its size fails before the columns are planned.
// Only the sums of summed rows, and the buffer of their first round, are made before it.
std::unique_ptr<RowWay> SeparableResampler::Begin(Range rows) {
  const PixelLayout& source = source_.Layout();
  const AxisFilter& vertical = *filters_.vertical;
  if (SummedRows::Suits(source_, vertical, target_)) {
    VerticalAccumulator accumulator(source, vertical, target_.size.height);
    const uint32_t firstRound = std::min(SummedRows::RowsPerRound(source), rows.Count());
    Buffer<uint8_t> accumulated(size_t{firstRound} * source.rowBytes);
    accumulator.TakeFirstRows(source_);
    // Summed rows have been filtered down every column already.
    ColumnPlan plan = ColumnPlan::Make(*filters_.horizontal, source, target_, false);
    return std::make_unique<SummedRows>(source_, std::move(accumulator), std::move(accumulated),
                                        target_, threading_, std::move(plan));
  }

  const Range firstRound = rows.Piece(0, WindowedRows::RowsPerRound(source_, target_));
  source_.FetchRuns(vertical.SupportOfAll(firstRound));
  // Gathering the columns costs more than filtering them unless each source row makes several
  // target rows.
  const bool mayKeepColumns = target_.size.height > source.size.height;
  ColumnPlan plan = ColumnPlan::Make(*filters_.horizontal, source, target_, mayKeepColumns);
  if (plan.KeepsColumns()) {
    return std::make_unique<KeptColumns>(source_, vertical, target_, threading_, std::move(plan));
  }
  return std::make_unique<WindowedRows>(source_, vertical, target_, threading_, std::move(plan));
}

}  // namespace QUOR::Impl
