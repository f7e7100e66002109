/*
 * Makes a new about form for each call and sets both handlers before showing it.
 */
#include "olva/gui/TKel_About.h"

void TKel_About::Execute(QWidget* parent) {
  TfrmKelAbout form(parent);
  form.OnAdditionalInfo = OnAdditionalInfo;
  form.OnTechSupport = OnTechSupport;
  form.ShowAbout(ShowAddInfo, ShowTechsupport, Lines, ShowIcon, ImageAlign, Picture);
}
