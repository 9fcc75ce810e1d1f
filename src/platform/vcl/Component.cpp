// The component base and the reading of a stored layout.
#include "platform/vcl/Component.h"

namespace vcl {

TComponent::TComponent(QObject* owner) : QObject(owner) {}

LayoutReading::~LayoutReading()
{
    for (const auto& component : components_)
        if (component)
            component->loading_ = false;
}

void LayoutReading::finish()
{
    for (const auto& component : components_)
        if (component)
            component->loading_ = false;
    auto components = std::move(components_);
    components_.clear();
    for (const auto& component : components)
        if (component)
            component->Loaded();
}

}  // namespace vcl
