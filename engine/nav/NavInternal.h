#pragma once
// Engine-internal plumbing of the navigation service: the registries of live sources and agents,
// and access to the Detour objects for benchmarks that compare the wrapper with bare Detour
// calls. Not for game code.

class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

class NavMeshSource;
class NavMeshAgent;

namespace nav_detail {

void AddSource(NavMeshSource* source);
void RemoveSource(NavMeshSource* source);
void AddAgent(NavMeshAgent* agent);
void RemoveAgent(NavMeshAgent* agent);

// The query object of the current mesh after bringing it up to date; null without a mesh.
dtNavMeshQuery* CurrentQuery();
const dtQueryFilter& Filter();

// The live sources and settings as the mesh builder sees them (see NavMeshBuild.h).
struct NavLayout;
NavLayout CurrentLayout();

}  // namespace nav_detail
}  // namespace engine
