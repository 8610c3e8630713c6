#pragma once

namespace remit {

class FunctionRegistry;

// The platform's built-in functions, by group. Each group lives in its own functions_*.cpp.
void registerTextFunctions(FunctionRegistry &registry);
void registerNumberFunctions(FunctionRegistry &registry);
void registerDateFunctions(FunctionRegistry &registry);
void registerGeneralFunctions(FunctionRegistry &registry);
void registerTableFunctions(FunctionRegistry &registry);

} // namespace remit
