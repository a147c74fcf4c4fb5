#pragma once

#include "framework/cfg/quillet/LibClient.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace QuilletTest {

// A fatal library error as a C++ exception, so tests can read the message.
struct FatalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ThrowingClient : public Quillet::ILibClient {
public:
    void* Alloc(size_t size) override { return std::malloc(size); }
    void* Realloc(void* block, size_t size) override { return std::realloc(block, size); }
    void Free(void* block) override { std::free(block); }
    void Error(const char* message) override { throw FatalError(message); }
};

// Installs a throwing client for the scope of a test and puts the previous one back.
class ScopedThrowingClient {
public:
    ScopedThrowingClient() : mPrevious(Quillet::SetLibClient(&mClient)) {}
    ~ScopedThrowingClient() { Quillet::SetLibClient(mPrevious); }

private:
    ThrowingClient mClient;
    Quillet::ILibClient* mPrevious;
};

} // namespace QuilletTest
