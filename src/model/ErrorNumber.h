// ErrorNumber: an error that carries a number of its own (an errno, a Qt
// file-error code) for the unhandled-error message.  Errors without it show
// the number 0.  Mixed into std::exception subclasses; any thread.
#pragma once

class ErrorNumber {
public:
    virtual ~ErrorNumber() = default;
    virtual int errorNumber() const = 0;
};
