#pragma once
// Errors of the UI layer.
#include <stdexcept>
#include <string>

#include "platform/data/exceptions.h"

// A request the control cannot carry out in its state ("cannot focus a disabled control").
class EInvalidOperation : public Exception {
    using Exception::Exception;
};

// Text refused by an edit mask when the control is left.
class EMaskError : public Exception {
    using Exception::Exception;
};

// A test drove the headless UI into a place it did not script (a modal form or a dialog with
// nobody to answer it). Not an Exception on purpose: the application's handler lets it pass,
// so the test fails loudly instead of the error being shown to a person who is not there.
class EHeadlessScriptError : public std::logic_error {
    using std::logic_error::logic_error;
};
