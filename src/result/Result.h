// The outcome of a call across a model or seam boundary: the value, or the
// typed error that says why there is none. One style for every boundary, so
// a caller can't mistake a failure for an empty success. `tl::expected` does
// the work; the names here are what the code reads.
#pragma once

#include <tl/expected.hpp>

#include <utility>

template <class T, class Error> using Result = tl::expected<T, Error>;

// The failed outcome: `return failure(ImportError::notAnArchive());`.
template <class Error> auto failure(Error&& error)
{
    return tl::make_unexpected(std::forward<Error>(error));
}
