#pragma once
// The interpreter scripts of objects, bands and pages run on: the script
// language connected to the names and calls of the shared parser (whose
// callbacks reach ResolveValue and DispatchFunction during a build) and to
// an assignment rule of the value side (AssignVariableValue: script
// variables, dictionary variables, MODALRESULT, CURY, PROGRESS, object
// properties). One serves the process: frGlobals().Interpreter; the script
// hooks that run it are installed by InstallExpressionEvaluator.

#include "report/engine/interpreter.h"

#include <functional>
#include <string>

class TInterpretator : public TfrInterpretator {
public:
    // Names and calls are answered by `language`'s OnValueRequest and
    // OnFunctionRequest, as they are set when a script runs.
    explicit TInterpretator(const TfrParser& language) : language_(language) {}

    void GetVariableValue(const std::string& name, rtl::TVariant& value) override;
    void SetVariableValue(const std::string& name, const rtl::TVariant& value) override;
    void CallScriptFunction(const std::string& name, const rtl::TVariant& p1,
                            const rtl::TVariant& p2, const rtl::TVariant& p3,
                            rtl::TVariant& value) override;

    // What an assignment of a script does; unset, nothing.
    std::function<void(const std::string& name, const rtl::TVariant& value)> OnAssign;

private:
    const TfrParser& language_;
};
