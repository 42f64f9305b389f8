// The program's shared images by class: each icon class is one icon resource, RIBBON16X16 the
// strip of 16 x 16 toolbar images. Create one wherever the image is needed.
#pragma once

#include <string>
#include <string_view>

#include <QIcon>
#include <QPixmap>

// An icon resource by name (without regard to case); a null icon when there is none.
class KELICON : public QIcon {
 public:
  explicit KELICON(std::string_view resource);
  const std::string& resourceName() const { return name_; }

 private:
  std::string name_;
};

#define QIV_ICON_CLASS(CLASS, RESOURCE) \
  class CLASS : public KELICON {        \
   public:                              \
    CLASS() : KELICON(RESOURCE) {}      \
  };

QIV_ICON_CLASS(ICON_APP, "Icon_App")
QIV_ICON_CLASS(ICON_DELETE, "Icon_Delete")
QIV_ICON_CLASS(ICON_ERRORBOX, "Icon_ErrorBox")
QIV_ICON_CLASS(ICON_KEL, "Icon_KEL")
QIV_ICON_CLASS(ICON_HELPBOX, "Icon_HelpBox")
QIV_ICON_CLASS(ICON_NETBOX, "Icon_NetBox")
QIV_ICON_CLASS(ICON_PAPER, "Icon_Paper")
QIV_ICON_CLASS(ICON_PERSONWAVE, "Icon_PersonWave")
QIV_ICON_CLASS(ICON_PRINTER, "Icon_Printer")
QIV_ICON_CLASS(ICON_SMALLX, "Icon_SmallX")
QIV_ICON_CLASS(ICON_TOUCH, "Icon_Touch")

#undef QIV_ICON_CLASS

class RIBBON16X16 : public QPixmap {
 public:
  RIBBON16X16();
  // Image n (from 1) of the strip; a null pixmap when the strip has no such image.
  QPixmap image(int n) const;
};
