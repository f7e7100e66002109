// The editor pages by class name: each page module registers its classes when it starts,
// and the page host makes the page of a node from the class name the node keeps.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "olva/gui/TOlvaPage.h"
#include "kel_common/Kel_Exception.h"

KEL_EXCEPTION(EEditorPageRegistry, Exception)

// Makes a page (not yet activated) on the data module's links.
using TEditorPageFactory = std::function<TOlvaPage*(const TOlvaPageLinks& links, QWidget* parent)>;

// A name registered twice raises EEditorPageRegistry.
void RegisterEditorPage(const std::string& className, TEditorPageFactory factory);
// The class name of a page class: its PageClass when it has no meta-object of its own.
template <class P>
const char* PageClassNameOf() {
  if constexpr (requires { P::PageClass; })
    return P::PageClass;
  else
    return P::staticMetaObject.className();
}
// Registers the page class P under its own class name.
template <class P>
void RegisterEditorPage() {
  RegisterEditorPage(PageClassNameOf<P>(),
                     [](const TOlvaPageLinks& links, QWidget* parent) -> TOlvaPage* {
                       return new P(links, parent);
                     });
}
// Takes the name out again; a name not registered is no fault.
void UnregisterEditorPage(const std::string& className);
bool IsEditorPageRegistered(const std::string& className);
// The names in registration order.
std::vector<std::string> RegisteredEditorPages();
// A new page of that class, activated; none when the name is not registered. A page that
// fails to activate is freed and its failure passes on.
TOlvaPage* CreateEditorPage(const std::string& className, const TOlvaPageLinks& links,
                            QWidget* parent = nullptr);

// Module start and end of the registry; the page modules start after it.
void InitialiseEditorPageRegistry();
void FinaliseEditorPageRegistry();
