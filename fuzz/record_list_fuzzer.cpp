// Feeds arbitrary bytes to the record-list reader of --reprint --records.

#include "journal_fuzz_case.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzcase::ReadRecordListInput(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
