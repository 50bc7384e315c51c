#pragma once
// The one family every error of ours belongs to. A failure the program
// expects and reports (bad input, a damaged file, a refused value) is an
// EfrError; anything else (out of memory, a programming error) is not, and
// must not be caught where ours are.

#include <stdexcept>

class EfrError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
