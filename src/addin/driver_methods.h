#pragma once

#include "addin/method_call.h"

namespace quorin {

// The driver methods behind the method table; each raises DriverError on failure.

// Description and settings.
void GetDescriptionMethod(MethodCall& call);
void GetParametersMethod(MethodCall& call);
void SetParameterMethod(MethodCall& call);
void GetAdditionalActionsMethod(MethodCall& call);
void DoAdditionalActionMethod(MethodCall& call);

// Devices.
void OpenMethod(MethodCall& call);
void CloseMethod(MethodCall& call);
void DeviceTestMethod(MethodCall& call);
void OpenCashDrawerMethod(MethodCall& call);
void GetLineLengthMethod(MethodCall& call);

// Printing.
void PrintTextDocumentMethod(MethodCall& call);

}  // namespace quorin
