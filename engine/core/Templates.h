#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

// Object templates: named C++ functions that build an object (its components, tunables and
// children) on a fresh root. Scene::Instantiate runs them.
class Templates {
public:
    using Builder = std::function<void(GameObject& root)>;

    // Replaces a template registered under the same name.
    void Register(std::string name, Builder builder);
    bool Has(std::string_view name) const;
    const Builder* Find(std::string_view name) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, Builder, std::less<>> _builders;
};

} // namespace engine
