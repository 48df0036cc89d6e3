#ifndef FIXSETUP_RUN_NOTICES_H_
#define FIXSETUP_RUN_NOTICES_H_

enum NoticeKind {
  Opening,
  NotFound,
  Done,
  Failed,
};

struct Notice {
  const char* text;     // code page 932
  const char* caption;  // code page 932
  unsigned style;       // the icon alone, which gives the single OK button
};

// The notice shown for each NoticeKind, indexed by it.
extern const Notice kNotices[4];

// Shows |kind| in a modal message box and returns once it is dismissed.
void showNotice(NoticeKind kind);

#endif  // FIXSETUP_RUN_NOTICES_H_
