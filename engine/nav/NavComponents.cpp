/*
 * Hands the two navigation component types, mesh sources and agents, to the component registry
 * when called.
 */
#include "engine/assets/ComponentRegistry.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSource.h"

namespace engine {

void RegisterNavComponents() {
    ComponentRegistry::Register<NavMeshSource>();
    ComponentRegistry::Register<NavMeshAgent>();
}

}  // namespace engine
