// The manager keeps one record per loaded module and one per application that opened it.
// Records are never freed while the process runs (modules stay loaded), so identity
// pointers handed to sources and callbacks stay valid. The mutex guards the tables only:
// it is released before any call into a source or an application, because both call
// DSM_Entry again from inside (a callback asks for image information and transfers).
#include "TWAIN/DataSourceManager.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SourceBundles.h"
#include "kd/TwainUtil.h"

namespace kd::twain::dsm {
namespace {

struct Source {
  std::string binary;
  DSENTRYPROC entry = nullptr;
  TW_IDENTITY identity{};
  bool identityKnown = false;
  bool open = false;
  TW_UINT32 ownerApp = 0;
  // The condition code of a refused OPENDS, answered once to a status request.
  TW_UINT16 heldCondition = TWCC_SUCCESS;
};

struct App {
  TW_IDENTITY identity{};
  const TW_IDENTITY* caller = nullptr;
  bool open = false;
  TW_CALLBACK callback{};
  std::vector<Source*> listing;
  std::size_t cursor = 0;
};

struct Manager {
  std::mutex mutex;
  std::string folder;  // "" = the default folder
  std::string lastLoadError;
  TW_UINT16 condition = TWCC_SUCCESS;
  TW_UINT32 nextId = 1;
  std::map<std::string, std::unique_ptr<Source>> modules;  // by binary path
  std::vector<std::unique_ptr<App>> apps;
};

Manager& manager() {
  static auto* instance = new Manager();  // outlives static teardown: modules stay loaded
  return *instance;
}

using Lock = std::lock_guard<std::mutex>;

TW_UINT16 fail(Manager& m, TW_UINT16 condition) {
  Lock lock(m.mutex);
  m.condition = condition;
  return TWRC_FAILURE;
}

// Call with the mutex held.
App* openAppById(Manager& m, TW_UINT32 id) {
  for (auto& app : m.apps)
    if (app->open && app->identity.Id == id) return app.get();
  return nullptr;
}

Source* sourceById(Manager& m, TW_UINT32 id) {
  if (id == 0) return nullptr;
  for (auto& [path, source] : m.modules)
    if (source->identityKnown && source->identity.Id == id) return source.get();
  return nullptr;
}

std::string currentFolder(Manager& m) {
  std::string folder;
  {
    Lock lock(m.mutex);
    folder = m.folder;
  }
  return folder.empty() ? defaultSourceFolder() : folder;
}

// Loads the bundles of the current folder that are not loaded yet, asks each source for
// its identity, and returns the usable sources in bundle order. `origin` is the
// application on whose behalf the sources are asked.
std::vector<Source*> scanSources(Manager& m, pTW_IDENTITY origin) {
  std::vector<Source*> listing;
  std::string lastError;
  for (const std::string& bundle : findBundles(currentFolder(m))) {
    const std::string binary = findModuleBinary(bundle);
    if (binary.empty()) {
      lastError = bundle + ": no module binary";
      continue;
    }
    Source* source = nullptr;
    {
      Lock lock(m.mutex);
      auto found = m.modules.find(binary);
      if (found != m.modules.end()) source = found->second.get();
    }
    if (source == nullptr) {
      LoadedModule module;
      std::string error;
      if (!loadModule(binary, module, error)) {
        lastError = error;
        continue;
      }
      Lock lock(m.mutex);
      auto& slot = m.modules[binary];
      if (!slot) {
        slot = std::make_unique<Source>();
        slot->binary = binary;
        slot->entry = module.entry;
        slot->identity.Id = m.nextId++;
      }
      source = slot.get();
    }

    bool known = false;
    TW_UINT32 id = 0;
    DSENTRYPROC entry = nullptr;
    {
      Lock lock(m.mutex);
      known = source->identityKnown;
      id = source->identity.Id;
      entry = source->entry;
    }
    if (!known) {
      TW_IDENTITY answer{};
      answer.Id = id;
      const TW_UINT16 rc = entry(origin, DG_CONTROL, DAT_IDENTITY, MSG_GET, &answer);
      if (rc != TWRC_SUCCESS) {
        lastError = binary + ": the source did not give its identity";
        continue;
      }
      answer.Id = id;
      Lock lock(m.mutex);
      source->identity = answer;
      source->identityKnown = true;
    }
    listing.push_back(source);
  }
  Lock lock(m.mutex);
  m.lastLoadError = lastError;
  return listing;
}

// ---------------------------------------------------------------------------------------
// Requests to the manager
// ---------------------------------------------------------------------------------------

TW_UINT16 openDSM(Manager& m, pTW_IDENTITY origin) {
  Lock lock(m.mutex);
  for (auto& app : m.apps) {
    if (app->open && app->caller == origin && app->identity.Id == origin->Id) {
      m.condition = TWCC_SEQERROR;
      return TWRC_FAILURE;
    }
  }
  auto app = std::make_unique<App>();
  app->identity = *origin;
  app->identity.Id = m.nextId++;
  app->caller = origin;
  app->open = true;
  origin->Id = app->identity.Id;
  m.apps.push_back(std::move(app));
  m.condition = TWCC_SUCCESS;
  return TWRC_SUCCESS;
}

TW_UINT16 closeDSM(Manager& m, pTW_IDENTITY origin) {
  Lock lock(m.mutex);
  App* app = openAppById(m, origin->Id);
  if (app == nullptr) {
    m.condition = TWCC_SEQERROR;
    return TWRC_FAILURE;
  }
  for (auto& [path, source] : m.modules) {
    if (source->open && source->ownerApp == app->identity.Id) {
      m.condition = TWCC_SEQERROR;
      return TWRC_FAILURE;
    }
  }
  app->open = false;
  app->callback = TW_CALLBACK{};
  app->listing.clear();
  app->cursor = 0;
  m.condition = TWCC_SUCCESS;
  return TWRC_SUCCESS;
}

bool appIsOpen(Manager& m, pTW_IDENTITY origin) {
  Lock lock(m.mutex);
  return openAppById(m, origin->Id) != nullptr;
}

TW_UINT16 listSources(Manager& m, pTW_IDENTITY origin, TW_UINT16 msg, TW_IDENTITY* out) {
  if (out == nullptr) return fail(m, TWCC_BADVALUE);
  if (!appIsOpen(m, origin)) return fail(m, TWCC_SEQERROR);

  if (msg == MSG_GETNEXT) {
    Lock lock(m.mutex);
    App* app = openAppById(m, origin->Id);
    if (app == nullptr || app->cursor >= app->listing.size()) {
      m.condition = TWCC_SUCCESS;
      return TWRC_ENDOFLIST;
    }
    *out = app->listing[app->cursor++]->identity;
    m.condition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }

  std::vector<Source*> listing = scanSources(m, origin);
  Lock lock(m.mutex);
  App* app = openAppById(m, origin->Id);
  if (app == nullptr) {
    m.condition = TWCC_SEQERROR;
    return TWRC_FAILURE;
  }
  app->listing = listing;
  app->cursor = 0;
  if (listing.empty()) {
    m.condition = TWCC_NODS;
    return TWRC_FAILURE;
  }
  *out = listing.front()->identity;
  app->cursor = 1;
  m.condition = TWCC_SUCCESS;
  return TWRC_SUCCESS;
}

// The source an OPENDS names: by Id when the manager gave it one, else by product name;
// an identity without either asks for the first source.
Source* resolveSource(Manager& m, pTW_IDENTITY origin, const TW_IDENTITY& wanted) {
  {
    Lock lock(m.mutex);
    if (Source* byId = sourceById(m, wanted.Id)) return byId;
  }
  std::vector<Source*> listing = scanSources(m, origin);
  const std::string_view name = pstringView(wanted.ProductName);
  Lock lock(m.mutex);
  if (Source* byId = sourceById(m, wanted.Id)) return byId;
  for (Source* source : listing) {
    if (name.empty() || pstringView(source->identity.ProductName) == name) return source;
  }
  return nullptr;
}

TW_UINT16 openDS(Manager& m, pTW_IDENTITY origin, TW_IDENTITY* wanted) {
  if (wanted == nullptr) return fail(m, TWCC_BADVALUE);
  if (!appIsOpen(m, origin)) return fail(m, TWCC_SEQERROR);
  Source* source = resolveSource(m, origin, *wanted);
  if (source == nullptr) return fail(m, TWCC_NODS);

  DSENTRYPROC entry = nullptr;
  TW_UINT32 id = 0;
  bool wasOpen = false;
  {
    Lock lock(m.mutex);
    wasOpen = source->open;
    if (source->open && source->ownerApp != origin->Id) {
      m.condition = TWCC_MAXCONNECTIONS;
      return TWRC_FAILURE;
    }
    entry = source->entry;
    id = source->identity.Id;
    *wanted = source->identity;
    source->heldCondition = TWCC_SUCCESS;
  }

  const TW_UINT16 rc = entry(origin, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, wanted);
  wanted->Id = id;
  if (rc == TWRC_SUCCESS) {
    Lock lock(m.mutex);
    source->identity = *wanted;
    source->open = true;
    source->ownerApp = origin->Id;
    m.condition = TWCC_SUCCESS;
    return rc;
  }

  // An open source refusing a second OPENDS keeps its condition code for the host to ask.
  if (wasOpen) {
    Lock lock(m.mutex);
    m.condition = TWCC_SUCCESS;
    return rc;
  }
  // A host asks either the manager or the source why the open failed; both answer with
  // the source's condition code.
  TW_STATUS status{};
  TW_UINT16 condition = TWCC_OPERATIONERROR;
  if (entry(origin, DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS)
    condition = status.ConditionCode;
  Lock lock(m.mutex);
  m.condition = condition;
  source->heldCondition = condition;
  return rc;
}

TW_UINT16 closeDS(Manager& m, pTW_IDENTITY origin, TW_IDENTITY* which) {
  if (which == nullptr) return fail(m, TWCC_BADVALUE);
  if (!appIsOpen(m, origin)) return fail(m, TWCC_SEQERROR);
  DSENTRYPROC entry = nullptr;
  Source* source = nullptr;
  {
    Lock lock(m.mutex);
    source = sourceById(m, which->Id);
    if (source == nullptr) {
      m.condition = TWCC_NODS;
      return TWRC_FAILURE;
    }
    if (source->open && source->ownerApp != origin->Id) {
      m.condition = TWCC_SEQERROR;
      return TWRC_FAILURE;
    }
    entry = source->entry;
  }
  // Also sent after a refused OPENDS, so the source can drop what it built for it.
  const TW_UINT16 rc = entry(origin, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, which);
  Lock lock(m.mutex);
  if (rc == TWRC_SUCCESS) {
    source->open = false;
    source->ownerApp = 0;
  }
  m.condition = TWCC_SUCCESS;
  return rc;
}

TW_UINT16 managerStatus(Manager& m, TW_STATUS* status) {
  if (status == nullptr) return fail(m, TWCC_BADVALUE);
  Lock lock(m.mutex);
  status->ConditionCode = m.condition;
  status->Reserved = 0;
  m.condition = TWCC_SUCCESS;
  return TWRC_SUCCESS;
}

TW_UINT16 registerCallback(Manager& m, pTW_IDENTITY origin, TW_CALLBACK* callback) {
  if (callback == nullptr) return fail(m, TWCC_BADVALUE);
  Lock lock(m.mutex);
  App* app = openAppById(m, origin->Id);
  if (app == nullptr) {
    // A source registering on its host's behalf.
    if (Source* source = sourceById(m, origin->Id); source != nullptr && source->open)
      app = openAppById(m, source->ownerApp);
  }
  if (app == nullptr) {
    m.condition = TWCC_SEQERROR;
    return TWRC_FAILURE;
  }
  app->callback = *callback;
  m.condition = TWCC_SUCCESS;
  return TWRC_SUCCESS;
}

TW_UINT16 invokeCallback(Manager& m, pTW_IDENTITY origin, TW_CALLBACK* callback) {
  if (callback == nullptr) return fail(m, TWCC_BADVALUE);
  DSMENTRYPROC proc = nullptr;
  TW_IDENTITY* appIdentity = nullptr;
  {
    Lock lock(m.mutex);
    Source* source = sourceById(m, origin->Id);
    App* app = source != nullptr && source->open ? openAppById(m, source->ownerApp) : nullptr;
    if (app == nullptr || app->callback.CallBackProc == nullptr) {
      m.condition = TWCC_SEQERROR;
      return TWRC_FAILURE;
    }
    proc = reinterpret_cast<DSMENTRYPROC>(app->callback.CallBackProc);
    appIdentity = &app->identity;
  }
  return proc(origin, appIdentity, DG_CONTROL, DAT_NULL,
              static_cast<TW_UINT16>(callback->Message), nullptr);
}

TW_UINT16 toManager(Manager& m, pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat,
                    TW_UINT16 msg, TW_MEMREF data) {
  if (dg != DG_CONTROL) return fail(m, TWCC_BADPROTOCOL);
  switch (dat) {
    case DAT_PARENT:
      if (msg == MSG_OPENDSM) return openDSM(m, origin);
      if (msg == MSG_CLOSEDSM) return closeDSM(m, origin);
      break;
    case DAT_IDENTITY: {
      auto* identity = static_cast<TW_IDENTITY*>(data);
      switch (msg) {
        case MSG_GETFIRST:
        case MSG_GETNEXT: return listSources(m, origin, msg, identity);
        case MSG_GETDEFAULT:
        case MSG_USERSELECT: return listSources(m, origin, MSG_GETFIRST, identity);
        case MSG_OPENDS: return openDS(m, origin, identity);
        case MSG_CLOSEDS: return closeDS(m, origin, identity);
        default: break;
      }
      break;
    }
    case DAT_STATUS:
      if (msg == MSG_GET) return managerStatus(m, static_cast<TW_STATUS*>(data));
      break;
    case DAT_CALLBACK:
      if (msg == MSG_REGISTER_CALLBACK)
        return registerCallback(m, origin, static_cast<TW_CALLBACK*>(data));
      if (msg == MSG_INVOKE_CALLBACK)
        return invokeCallback(m, origin, static_cast<TW_CALLBACK*>(data));
      break;
    default: break;
  }
  return fail(m, TWCC_BADPROTOCOL);
}

// ---------------------------------------------------------------------------------------
// Triplets for a source
// ---------------------------------------------------------------------------------------

TW_UINT16 toSource(Manager& m, pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg,
                   TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  // A callback registered with the source as destination belongs to the application all
  // the same.
  if (dg == DG_CONTROL && dat == DAT_CALLBACK && msg == MSG_REGISTER_CALLBACK)
    return registerCallback(m, origin, static_cast<TW_CALLBACK*>(data));

  DSENTRYPROC entry = nullptr;
  {
    Lock lock(m.mutex);
    Source* source = sourceById(m, dest->Id);
    const bool statusRequest = dg == DG_CONTROL && dat == DAT_STATUS && msg == MSG_GET;
    if (statusRequest && (source == nullptr || !source->open)) {
      // No open source: the manager answers, with the code of a refused OPENDS if there is
      // one (a host that found no source asks its would-be source why).
      auto* status = static_cast<TW_STATUS*>(data);
      if (status == nullptr) {
        m.condition = TWCC_BADVALUE;
        return TWRC_FAILURE;
      }
      TW_UINT16 condition = m.condition;
      if (source != nullptr && source->heldCondition != TWCC_SUCCESS) {
        condition = source->heldCondition;
        source->heldCondition = TWCC_SUCCESS;
      }
      status->ConditionCode = condition;
      status->Reserved = 0;
      m.condition = TWCC_SUCCESS;
      return TWRC_SUCCESS;
    }
    if (source == nullptr || !source->open) {
      m.condition = TWCC_BADDEST;
      return TWRC_FAILURE;
    }
    if (source->ownerApp != origin->Id) {
      m.condition = TWCC_BADDEST;
      return TWRC_FAILURE;
    }
    entry = source->entry;
  }
  return entry(origin, dg, dat, msg, data);
}

}  // namespace
}  // namespace kd::twain::dsm

extern "C" {

TW_UINT16 DSM_Entry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG, TW_UINT16 DAT,
                    TW_UINT16 MSG, TW_MEMREF pData) {
  using namespace kd::twain::dsm;
  Manager& m = manager();
  if (pOrigin == nullptr) return fail(m, TWCC_BADVALUE);
  if (pDest == nullptr) return toManager(m, pOrigin, DG, DAT, MSG, pData);
  return toSource(m, pOrigin, pDest, DG, DAT, MSG, pData);
}

void KdDSMSetDataSourceFolder(const char* folder) {
  using namespace kd::twain::dsm;
  Manager& m = manager();
  Lock lock(m.mutex);
  m.folder = folder != nullptr ? folder : "";
}

const char* KdDSMDataSourceFolder(void) {
  using namespace kd::twain::dsm;
  thread_local std::string answer;
  answer = currentFolder(manager());
  return answer.c_str();
}

const char* KdDSMLastLoadError(void) {
  using namespace kd::twain::dsm;
  thread_local std::string answer;
  Manager& m = manager();
  Lock lock(m.mutex);
  answer = m.lastLoadError;
  return answer.c_str();
}

}  // extern "C"
