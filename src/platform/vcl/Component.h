// The component base: an owner that releases it, a tag, and the loading state of a stored layout.
#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

namespace vcl {

class TComponent : public QObject {
public:
    // The owner releases the component with itself.
    explicit TComponent(QObject* owner);

    QObject* Owner() const { return parent(); }
    bool Loading() const { return loading_; }
    // The design state: a component being edited rather than run acts on nothing outside itself.
    bool Designing() const { return designing_; }
    void SetDesigning(bool designing) { designing_ = designing; }

    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

protected:
    // Runs once the whole stored layout around the component has been read.
    virtual void Loaded() {}

private:
    friend class LayoutReading;
    bool loading_ = false;
    bool designing_ = false;
    int tag_ = 0;
};

// Reading a stored layout: components added here are loading until finish() tells each, in the order
// added, that the layout is complete. Abandoned unfinished, it clears the state without telling them.
class LayoutReading {
public:
    LayoutReading() = default;
    ~LayoutReading();
    LayoutReading(const LayoutReading&) = delete;
    LayoutReading& operator=(const LayoutReading&) = delete;

    template <class Component>
    Component* add(Component* component)
    {
        component->loading_ = true;
        components_.emplace_back(component);
        return component;
    }

    // Ends loading and runs each component's Loaded(); an error from one leaves the rest unloaded.
    void finish();

private:
    std::vector<QPointer<TComponent>> components_;
};

}  // namespace vcl
