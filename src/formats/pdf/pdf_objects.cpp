/*
 * Renders PDF values and dictionaries as text, ready to be placed in an object.
 */
#include "formats/pdf/pdf_objects.h"

namespace QUOR::Impl {

PdfValue PdfNumericRealObj(float value) {
  const auto whole = static_cast<uint64_t>(value);
  // Truncates and does not round: 612.25 gives 6122 tenths, whose last digit makes "612.2".
  const auto tenths = static_cast<uint64_t>(value * 10.0f);
  return {std::to_string(whole) + '.' + std::to_string(tenths % 10)};
}

PdfValue PdfArrayObj(std::initializer_list<PdfValue> items) {
  std::string text = "[";
  for (const PdfValue& item : items) {
    if (&item != items.begin()) text += ' ';
    text += item.text;
  }
  return {text + ']'};
}

std::string PdfDict::Serialize() const {
  std::string text = "<<";
  // The slash that begins the next key also ends the value before it.
  for (const auto& [key, value] : entries_) text += key + ' ' + value.text;
  return text + ">>";
}

}  // namespace QUOR::Impl
