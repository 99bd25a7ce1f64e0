#include "vanta/pool/disposable.h"

namespace vanta {

void Disposable::Dispose() { Dispose(true); }

void Disposable::Dispose(bool disposing) {
    if (m_Disposed) return;
    if (disposing) DisposeManagedObjects();
    DisposeUnmanagedObjects();
    m_Disposed = true;
}

void Disposable::Finalize() noexcept {
    try {
        Dispose(false);
    } catch (...) {
        // Nothing can report from a destructor; the object is going away either way.
        m_Disposed = true;
    }
}

}  // namespace vanta
