// TWhereIsYourSmile: the notes browser. It is created hidden at start-up, after the main window
// and before the clips window, and destroyed after the clips window.
#pragma once
#include "common/QLWindow.h"

inline constexpr char WhereIsYourSmileClassName[] = "TWhereIsYourSmile";

class TWhereIsYourSmile : public TWindow {
 public:
  ~TWhereIsYourSmile() override;
  // showAtStart: shown at creation instead of its stored visibility ("-OPEN").
  bool Create(bool showAtStart);

 protected:
  void Dispatch(TMessage &msg) override;
};
