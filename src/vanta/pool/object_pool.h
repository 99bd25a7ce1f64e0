// Pools of reusable objects.
//
// Elements are shared handles (std::shared_ptr<T>): the pool keeps the idle ones
// alive, the caller owns what it took until it gives it back. The pool never
// destroys elements itself; disposing it only forgets the idle ones.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/exceptions.h"
#include "vanta/pool/disposable.h"
#include "platform/core/open_hash.h"

namespace vanta {

template <class T>
class ObjectPool : public Disposable {
public:
    using Element = std::shared_ptr<T>;
    using CreateAction = Delegate<Element()>;
    using ElementAction = ActionOf<T&>;

    explicit ObjectPool(CreateAction actionOnCreate)
        : ObjectPool(std::move(actionOnCreate), nullptr, nullptr) {}
    ObjectPool(CreateAction actionOnCreate, ElementAction actionOnGet, ElementAction actionOnRelease)
        : m_ActionOnCreate(std::move(actionOnCreate)),
          m_ActionOnGet(std::move(actionOnGet)),
          m_ActionOnRelease(std::move(actionOnRelease)) {
        if (!m_ActionOnCreate) throw ArgumentNullException("actionOnCreate");
    }

    // Hands out the most recently released idle element, or a new one.
    Element Get() {
        Element element;
        if (!m_Stack.empty()) {
            element = std::move(m_Stack.back());
            m_Stack.pop_back();
            m_HashSet.Erase(element.get());
        } else {
            element = m_ActionOnCreate();
            if (!element) throw InvalidOperationException("The pool's create action returned null.");
        }
        if (m_ActionOnGet) m_ActionOnGet(*element);
        return element;
    }

    // Takes an element back; an element that is idle already is ignored, so it is
    // never handed out twice and its release action runs once.
    void Release(Element element) {
        if (!element) throw ArgumentNullException("element");
        T* key = element.get();
        if (!m_HashSet.Insert(key)) return;
        if (m_ActionOnRelease) {
            try {
                m_ActionOnRelease(*element);
            } catch (...) {
                m_HashSet.Erase(key);  // not taken back: a later Release may try again
                throw;
            }
        }
        m_Stack.push_back(std::move(element));
    }

    std::size_t countInactive() const noexcept { return m_Stack.size(); }
    bool IsIdle(const T* element) const noexcept { return m_HashSet.Contains(const_cast<T*>(element)); }

protected:
    void DisposeManagedObjects() override {
        m_Stack.clear();
        m_HashSet.Clear();
    }

private:
    std::vector<Element> m_Stack;
    OpenHashSet<T*> m_HashSet;
    CreateAction m_ActionOnCreate;
    ElementAction m_ActionOnGet;
    ElementAction m_ActionOnRelease;
};

// A pool whose elements are made by T's parameterless constructor.
template <class T>
class ClassPool : public ObjectPool<T> {
    using Base = ObjectPool<T>;

public:
    ClassPool() : Base(CreateInstance()) {}
    ClassPool(typename Base::ElementAction actionOnGet, typename Base::ElementAction actionOnRelease)
        : Base(CreateInstance(), std::move(actionOnGet), std::move(actionOnRelease)) {}

private:
    // One create action per T, shared by every ClassPool<T>.
    static const typename Base::CreateAction& CreateInstance() {
        static const typename Base::CreateAction create = [] { return std::make_shared<T>(); };
        return create;
    }
};

}  // namespace vanta
