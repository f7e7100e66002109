/*
 * Keeps a list of page class names with their factories, which exists between the Initialise and
 * Finalise calls. Registering appends to it; creating a page looks the name up, runs the factory
 * and activates the result. Without the list, registering raises, while finding, listing and
 * removing behave as if nothing were registered.
 */
#include "olva/gui/TEditorPageRegistry.h"

#include <memory>
#include <utility>

namespace {

struct TRegisteredPage {
  std::string ClassName;
  TEditorPageFactory Factory;
};

std::unique_ptr<std::vector<TRegisteredPage>> Pages;

const TRegisteredPage* Find(const std::string& className) {
  if (!Pages) return nullptr;
  for (const TRegisteredPage& page : *Pages)
    if (page.ClassName == className) return &page;
  return nullptr;
}

}  // namespace

void RegisterEditorPage(const std::string& className, TEditorPageFactory factory) {
  if (!Pages) throw EEditorPageRegistry("The editor page registry has not started");
  // Names must be unique because Find returns the first match, so a second entry could never be
  // reached.
  if (Find(className)) throw EEditorPageRegistry("Duplicate editor page registered: " + className);
  Pages->push_back({className, std::move(factory)});
}

void UnregisterEditorPage(const std::string& className) {
  if (Pages)
    std::erase_if(*Pages, [&](const TRegisteredPage& page) { return page.ClassName == className; });
}

bool IsEditorPageRegistered(const std::string& className) { return Find(className) != nullptr; }

std::vector<std::string> RegisteredEditorPages() {
  std::vector<std::string> names;
  if (Pages)
    for (const TRegisteredPage& page : *Pages) names.push_back(page.ClassName);
  return names;
}

TOlvaPage* CreateEditorPage(const std::string& className, const TOlvaPageLinks& links,
                            QWidget* parent) {
  const TRegisteredPage* page = Find(className);
  if (!page) return nullptr;
  // Owns the page while Activate runs, so a throw there deletes it; afterwards the caller gets the
  // bare pointer.
  std::unique_ptr<TOlvaPage> made(page->Factory(links, parent));
  made->Activate();
  return made.release();
}

void InitialiseEditorPageRegistry() {
  if (!Pages) Pages = std::make_unique<std::vector<TRegisteredPage>>();
}

void FinaliseEditorPageRegistry() { Pages.reset(); }
