// A small Velt bot. Load it in the client with `loadjs`, then the file name.
//
// It answers "!hello" in public chat, echoes private messages back to their
// sender, and says on the console when a minute has passed.

function greetPublic(nick, message) {
  if (message == "!hello") {
    sayPublic("Hello, " + nick + "!");
  }
}

function echoPrivate(nick, message) {
  sayPrivate(nick, "You said: " + message);
}

greeterTicks = 0;
function countTicks() {
  greeterTicks++;
  if (greeterTicks == 60) {
    sayConsole("A minute has passed.");
    greeterTicks = 0;
  }
}

_onPublic.push(greetPublic);
_onPrivate.push(echoPrivate);
_onTick.push(countTicks);
sayConsole("greeter loaded");
