// Toasts through Windows PowerShell: the program has no binding of its own to
// the notification runtime, so each toast is a short script run by a hidden
// powershell.exe on a task of its own.
#pragma once

#include <string>

namespace gt {

// Runs PowerShell with the toast's script to its end and logs a failure
// ("notificação falhou: ..."). Blocks; raiseToast is the caller-facing form.
void runToast(const std::string& title, const std::string& body);

// Starts runToast on a task of its own and returns at once. The task is
// detached: nothing waits for PowerShell, which has no time limit; a toast
// still running when the program ends ends with it.
void raiseToast(const std::string& title, const std::string& body);

}  // namespace gt
