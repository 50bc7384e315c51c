/*
 * Passes script reads and calls on to the parser's current OnValueRequest and OnFunctionRequest,
 * and assignments on to OnAssign. When a handler is unset, nothing happens and `value` keeps
 * whatever the caller passed in.
 */
#include "report/engine/report_interpreter.h"

void TInterpretator::GetVariableValue(const std::string& name, rtl::TVariant& value) {
    if (const auto& request = language_.OnValueRequest) request(name, value);
}

void TInterpretator::SetVariableValue(const std::string& name, const rtl::TVariant& value) {
    if (OnAssign) OnAssign(name, value);
}

void TInterpretator::CallScriptFunction(const std::string& name, const rtl::TVariant& p1,
                                        const rtl::TVariant& p2, const rtl::TVariant& p3,
                                        rtl::TVariant& value) {
    if (const auto& request = language_.OnFunctionRequest) request(name, p1, p2, p3, value);
}
