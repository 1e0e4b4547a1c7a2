// Announcement bot: says a message in public chat every few minutes, from
// the once-a-second _onTick hooks.
//
// In the client: `loadjs`, then `examples/announce.js`, once connected (a
// message due while the client has no hub is shown as an error and skipped).

announceText = "Please read the hub rules: type +rules in the chat.";
announceEveryMinutes = 30;

// The Clock counts whole seconds, not milliseconds.
announceNext = Clock.seconds() + announceEveryMinutes * 60;

function announceWhenDue() {
  if (Clock.seconds() < announceNext) return;
  sayPublic(announceText);
  announceNext = Clock.seconds() + announceEveryMinutes * 60;
}

// velt-host names the hub functions after its plug-in.
if (!sayPublic) sayPublic = function(text) { nmdc_say(text); };

_onTick.push(announceWhenDue);
