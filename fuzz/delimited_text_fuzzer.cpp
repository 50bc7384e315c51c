// Feeds arbitrary bytes to the CSV/TSV reader.

#include "delimited_text_fuzz_case.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzcase::ReadDelimitedTextInput(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
