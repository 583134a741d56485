// The full-screen program's reporter of the link. A failure opens the link's error notice (its
// text at row 7, column 26 in the alert colours), with the port's trouble on the bottom rows when
// the host knows why the port is silent, sounds the alert tone and stands for 3 s; the trouble
// then keeps the bottom row until the next key or transfer. What the line is like (the adapter's
// echo) stands on the bottom row until a key, over later transfers too.
#pragma once

class LinkReporter;

// Makes the notice the link's reporter (the start-up does it before the link is opened), and
// has a frame trace that stops by itself (a full disk) told on the bottom row until a key.
void InstallLinkNotice();

// For the transfers of one scope that the user did not ask for (the live overview's reads),
// which a notice, a tone and 3 s would interrupt every few seconds: a failure shows no window,
// sounds no tone and does not wait, and the port's trouble goes on the bottom row as after the
// notice, until the next key or transfer. The reporter installed before comes back at the end.
class QuietLinkNotice {
 public:
  QuietLinkNotice();
  ~QuietLinkNotice();
  QuietLinkNotice(const QuietLinkNotice&) = delete;
  QuietLinkNotice& operator=(const QuietLinkNotice&) = delete;

 private:
  LinkReporter* previous_;
};
