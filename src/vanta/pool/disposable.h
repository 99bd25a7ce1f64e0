// Base class for objects with explicit disposal.
#pragma once

namespace vanta {

class Disposable {
public:
    Disposable() = default;
    Disposable(const Disposable&) = delete;
    Disposable& operator=(const Disposable&) = delete;
    // Destruction without Dispose() is the finaliser path; see Finalize().
    virtual ~Disposable() = default;

    // Releases owned objects and native resources; safe to call more than once.
    virtual void Dispose();
    bool disposed() const noexcept { return m_Disposed; }

protected:
    // The disposal step: owned objects only when disposing, native resources always.
    virtual void Dispose(bool disposing);
    virtual void DisposeManagedObjects() = 0;
    virtual void DisposeUnmanagedObjects() {}

    // The finaliser. A base destructor cannot reach overrides, so a class that
    // owns native resources calls this from its own destructor; it runs
    // Dispose(false) unless Dispose() already ran.
    void Finalize() noexcept;

    bool m_Disposed = false;
};

}  // namespace vanta
