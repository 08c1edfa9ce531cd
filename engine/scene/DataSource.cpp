/*
 * Keeps the data source in use in a function-local static, built on first access; Set replaces it,
 * and Current throws while it is null, including after a null is set.
 */
#include "engine/scene/DataSource.h"

#include <stdexcept>

namespace engine {
namespace {
std::shared_ptr<DataSource>& Installed() {
    static std::shared_ptr<DataSource> source;
    return source;
}
}  // namespace

void DataSource::Set(std::shared_ptr<DataSource> source) {
    Installed() = std::move(source);
}

DataSource& DataSource::Current() {
    if (!Installed()) throw std::logic_error("no data source: the engine has not been booted");
    return *Installed();
}

bool DataSource::IsSet() {
    return Installed() != nullptr;
}

}  // namespace engine
