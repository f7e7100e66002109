// The hourglass while a form works: nested through the application manager's counter when
// the application object has one, so that the innermost end does not restore the cursor
// while an outer piece of work still runs.
#pragma once

class TWaitCursor {
 public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};
