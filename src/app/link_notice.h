// The full-screen program's reporter of the link. A failure opens the link's error notice (its
// text at row 7, column 26 in the alert colours), with the port's trouble on the bottom rows when
// the host knows why the port is silent, sounds the alert tone and stands for 3 s; the trouble
// then keeps the bottom row until the next key or transfer. What the line is like (the adapter's
// echo) stands on the bottom row until a key, over later transfers too.
#pragma once

// Makes the notice the link's reporter (the start-up does it before the link is opened).
void InstallLinkNotice();
