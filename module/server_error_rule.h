#pragma once
// The rule every guarded server call of the screens runs when the call (or a step after it)
// fails: the server refuses by naming a catalog message, sometimes with a value for it, and
// the screen shows its own text. The forms, in the order they are recognised:
//
//   bare key   the whole text is one of the caller's keys (exact, with case)
//   pass       "ORA-" and a digit (a database error), a network failure (ENetError), an abort
//   "¿" form   key: the 10 characters after the first "¿" (U+00BF); value: the 20 characters
//              right before the first "*", trimmed
//   "#" form   key: the 10 characters after the first "#" (the first 10 without a "#");
//              value: the 5 characters right before the first "*", trimmed
//
// Characters are code points, never bytes. A key the catalog does not hold lets the error go on
// unchanged, so a plain refusal of the server and a database message read as themselves.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "module/package_export.h"

class TMessages;

// When the caller's bare keys are compared: before or after the screen repaints.
enum class TBareKeyTest { BeforeRepaint, AfterRepaint };

struct TServerErrorCall {
    const TMessages* catalog = nullptr; // the msgPadrao of the screen whose handler runs
    std::vector<std::string> bareKeys;  // none for most handlers
    TBareKeyTest bareKeyTest = TBareKeyTest::AfterRepaint;
    // Hides the busy animation when the caller still shows it here; a scope guard inside the
    // guarded block has hidden it already, and then this stays empty.
    std::function<void()> hideBusy;
    // Undoes the pending changes of the data set that was sent; may be empty.
    std::function<void()> undo;
    // Lets the screen repaint before a message box; empty: the application processes its
    // pending messages.
    std::function<void()> repaint;
};

// What the text alone decides: the error goes on unchanged, or the catalog text is shown.
struct TServerErrorOutcome {
    bool passes = true;
    std::string key;     // the catalog key decoded (shown outcomes)
    std::string value;   // the value put in place of "%s"
    std::string message; // what the operator sees
};

// Steps 4 to 8 on a text, without showing anything. `bareKeys` are compared only when
// `withBareKeys` holds.
ATE_PACKAGE_API TServerErrorOutcome DecodeServerError(const std::string& text,
                                                      const TMessages& catalog,
                                                      const std::vector<std::string>& bareKeys,
                                                      bool withBareKeys = true);

// The whole rule on the error being handled (call it inside a catch block with
// std::current_exception()): hide busy, undo, repaint, then either rethrow the error unchanged
// or show the catalog text through MensErro, which aborts the action. Never returns. An error
// raised by the undo or repaint steps goes on in place of the first one.
[[noreturn]] ATE_PACKAGE_API void ApplyServerErrorRule(std::exception_ptr error,
                                                       const TServerErrorCall& call);
