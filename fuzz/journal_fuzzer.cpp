// Feeds arbitrary bytes to the print journal as its file.

#include "journal_fuzz_case.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzcase::ReadJournalInput(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
