/*
 * Keeps one process-wide listener with its context and hands each reported change to it as an
 * FsEvent, building nothing while none is installed.
 */
#include "FsTrace.h"

namespace {
FsTraceFn g_listener = nullptr;
void* g_context = nullptr;
}  // namespace

void FsSetTrace(FsTraceFn listener, void* context)
{
    g_listener = listener;
    g_context = context;
}

bool FsTracing() { return g_listener != nullptr; }

void FsTrace(FsOp op, const char* path, const char* to, int64_t offset, const void* data, size_t length)
{
    if (!g_listener)
        return;
    FsEvent event{op, path, to, offset, std::string()};
    if (data)
        event.data.assign(static_cast<const char*>(data), length);
    g_listener(event, g_context);
}
