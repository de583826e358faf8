#pragma once
// TComponent: named, owned objects. An owner destroys what it owns and finds it by name.
#include <memory>
#include <string>
#include <vector>

class TComponent {
public:
    explicit TComponent(TComponent* owner = nullptr, std::string name = {});
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    TComponent* Owner() const { return owner_; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    // Components this one owns, in creation order.
    const std::vector<TComponent*>& Components() const { return owned_; }
    int ComponentCount() const { return static_cast<int>(owned_.size()); }
    // An owned component by name, case-insensitive; nullptr when there is none.
    TComponent* FindComponent(const std::string& name) const;

    // Create a component owned by this one.
    template <class T, class... Args> T& Make(Args&&... args) {
        auto* made = new T(this, std::forward<Args>(args)...);
        return *made;
    }

private:
    void Adopt(TComponent* child);
    void Release(TComponent* child);

    TComponent* owner_ = nullptr;
    std::string name_;
    int tag_ = 0;
    std::vector<TComponent*> owned_;
    bool destroying_ = false;
};
