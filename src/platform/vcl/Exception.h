// The program's exception base: a message and the class name that last-resort reports show.
#pragma once

#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    virtual std::string className() const { return "Exception"; }
};

}  // namespace vcl
