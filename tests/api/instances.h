/*
 * Creates library instances for tests, in handles that destroy them.
 */
#pragma once

#include <optional>
#include <vector>

#include "support/host.h"

namespace QUOR::Test {

using Formats = std::vector<QUORFormatType>;

inline Handle<LibraryInstance> InstanceOf(const Formats& formats,
                                          std::optional<uint32_t> claimedCount = {}) {
  LibraryInstance* instance = nullptr;
  // A claimed count may differ from the list's real length, which is used when none is given.
  Check(QUORCreateLibInstance(nullptr, formats.data(), claimedCount.value_or(formats.size()),
                              &instance, 0));
  return {instance, QUORDestroyLibInstance};
}

}  // namespace QUOR::Test
