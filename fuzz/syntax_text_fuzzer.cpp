// Feeds arbitrary bytes to the script editor's text as a script and as keys.

#include "syntax_text_fuzz_case.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzcase::EditScriptInput(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
