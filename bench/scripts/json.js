// JSON.stringify of a nested value: a bot's state with a user list.
var state = {name: "bot", version: 3, stats: {lines: 120, joins: 45, quits: 40}, users: []};
for (var i = 0; i < 150; i++)
    state.users.push({nick: "user" + i, share: i * 1000, op: i % 2, tags: ["a", "b" + i]});

var count = 0;
var text = "";
for (var round = 0; round < 240; round++) {
    text = JSON.stringify(state, 0);
    count += 1;
}
report(count * 1000000 + text.split(",").length * 1000 + text.split(":").length);
