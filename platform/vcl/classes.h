#pragma once
// Objects, ownership and events.

#include <functional>
#include <memory>
#include <vector>

#include "system.h"

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A component is freed with its owner; freeing it first takes it out of the owner's list.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  const AnsiString& Name() const { return name_; }
  void SetName(AnsiString Name);

 protected:
  // The backend's part of a new name, made after the stored one changed.
  // A component with no window has none.
  virtual void NativeNameChanged() {}

  // Frees the owned components now, newest first. A class whose components
  // need its own state to go away cleanly calls this from its destructor.
  void DestroyComponents();

 private:
  void Release(TComponent* Owned);

  TComponent* owner_;
  AnsiString name_;
  std::vector<TComponent*> owned_;
};
