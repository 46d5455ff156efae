#include "classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_ != nullptr) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_ != nullptr) owner_->Release(this);
}

void TComponent::SetName(AnsiString name) {
  name_ = std::move(name);
  NativeNameChanged();
}

void TComponent::DestroyComponents() {
  while (!owned_.empty()) delete owned_.back();  // each one's destructor releases it
}

void TComponent::Release(TComponent* owned) {
  owned_.erase(std::remove(owned_.begin(), owned_.end(), owned), owned_.end());
}
