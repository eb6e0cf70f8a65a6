#pragma once

// Which check refused a case. The library's exceptions keep the check that raised them, and the
// guard of every export notes the last one it caught on its thread; this reads that note, so that
// a table of cases can say which check each case meets and none passes because another fired.

#include <string_view>

#include "base/exception.h"

namespace QUOR::Test {

struct Refusal {
  QUORError code = eQUORErrorNone;
  std::string_view function;  // The function that holds the check, as the compiler names it.
};

// Runs `body`, whose exports run on this thread, and answers with the last refusal they met.
template <class Body>
Refusal RefusalIn(Body&& body) {
  Impl::LastCaughtFailure() = {};
  try {
    body();
  } catch (...) {  // The host's own report of the code; the note is what is asked for.
  }
  const Impl::Failure& last = Impl::LastCaughtFailure();
  return {last.code, last.code == eQUORErrorNone ? "" : last.where.function_name()};
}

}  // namespace QUOR::Test
