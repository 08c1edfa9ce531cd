#pragma once
// Instantiation copies a component through its reflected fields: a fresh component of the same
// type takes every field its Reflect lists (values, references, templates, assets, records and
// lists of them), and nothing else, so run-time state always starts anew and a field added to
// Reflect is copied without further code.

namespace engine {

class Component;

// `to` must be of the same type as `from`; `from` is only read.
void CopyReflectedFields(Component& from, Component& to);

}  // namespace engine
