// A reference to a view that clears itself when the view is destroyed (or
// closed: a closed view is taken from its owner at once and destroyed
// after the event that closed it).
#pragma once

#include <memory>

#include "ui/view.h"

namespace ui {

template <class T>
class ViewRef {
  public:
    ViewRef() = default;
    ViewRef(T* view) { *this = view; }
    ViewRef& operator=(T* view) {
        token_ = view ? view->LifeToken() : nullptr;
        return *this;
    }
    T* get() const { return token_ && *token_ ? static_cast<T*>(*token_) : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { token_.reset(); }

  private:
    std::shared_ptr<View*> token_;
};

}  // namespace ui
