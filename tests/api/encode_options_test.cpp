#include <gtest/gtest.h>

#include "support/host.h"
#include "support/test_allocator.h"

namespace QUOR::Test {
namespace {

template <class Options>
void ExpectLifeInTheHostsMemory(QUORError (*create)(LibraryInstance*, Options**),
                                void (*destroy)(Options*)) {
  const auto made = Make(create, destroy);
  Options* options = made.get();
  EXPECT_EQ(create(nullptr, &options), eQUORErrorInvalidArgument);
  EXPECT_EQ(options, made.get());
  const AllocationWatch failing(0);
  EXPECT_EQ(create(Library(), &options), eQUORErrorFailed);
  EXPECT_EQ(options, nullptr);
  destroy(nullptr);
}

// GIF's are the runtime's.
TEST(EncodeOptions, ComeFromTheHostsAllocatorOrFailAlike) {
  ExpectLifeInTheHostsMemory(QUORLibCreateAVIFEncodeOptions, QUORLibDestroyAVIFEncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreateBmpEncodeOptions, QUORLibDestroyBmpEncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreateIconEncodeOptions, QUORLibDestroyIconEncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreateJpegEncodeOptions, QUORLibDestroyJpegEncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreateJXREncodeOptions, QUORLibDestroyJXREncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreatePdfEncodeOptions, QUORLibDestroyPdfEncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreatePngEncodeOptions, QUORLibDestroyPngEncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreateRawEncodeOptions, QUORLibDestroyRawEncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreateTiffEncodeOptions, QUORLibDestroyTiffEncodeOptions);
  ExpectLifeInTheHostsMemory(QUORLibCreateWebPEncodeOptions, QUORLibDestroyWebPEncodeOptions);
}

}  // namespace
}  // namespace QUOR::Test
