// A headless bot for velt-host with the chatlink plug-in:
//
//   velt-host libchatlink.so headless-bot.js
//
// (from a source tree: build/bin/velt-host build/lib/libchatlink.so
// examples/headless-bot.js)
//
// Connect to your hub by editing the address, port, nick and password below.
// The bot keeps itself on the hub: once a second it looks whether it is
// still logged in (nmdc_connected() is 1 from the hub's welcome on) and,
// when it is not, connects again, after 10 seconds at first and twice as
// long after each try that failed, up to 5 minutes; once a connection has
// held for 5 minutes the next wait is 10 seconds again.

var hubAddress = "127.0.0.1";
var hubPort = 411;
var botNick = "velt-bot";
var botPassword = "";

var firstWait = 10;
var longestWait = 300;
var wait = firstWait; // seconds before the next try
var down = 0;         // seconds since the connection was found down
var up = 0;           // seconds the connection has held

function answer(nick, message) {
  if (message == "!ping") {
    nmdc_say(nick + ": pong");
  }
}

function keepConnected() {
  if (nmdc_connected()) {
    down = 0;
    up = up + 1;
    if (up >= 300) {
      wait = firstWait;
    }
    return;
  }
  up = 0;
  if (down == 0) {
    velt_console("Not connected; trying again in " + wait + " s.");
  }
  down = down + 1;
  if (down >= wait) {
    down = 0;
    wait = wait * 2;
    if (wait > longestWait) {
      wait = longestWait;
    }
    nmdc_connect(hubAddress, hubPort, botNick, botPassword, 0);
  }
}

_onPublic.push(answer);
_onTick.push(keepConnected);
nmdc_connect(hubAddress, hubPort, botNick, botPassword, 0);
