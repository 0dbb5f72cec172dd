// The C++ runtime is linked into the Linux library, so every load of the library brings a copy
// of its own, with the emergency buffer (about 70 KB) it keeps for exceptions thrown when memory
// runs out. The runtime frees that buffer only when asked to; it is asked here, as the library is
// unloaded, or a host that reloads the library would lose one buffer each time.

namespace __gnu_cxx {
void __freeres();
}  // namespace __gnu_cxx

namespace {

[[gnu::destructor]] void ReleaseRuntimeBuffers() { __gnu_cxx::__freeres(); }

}  // namespace
