5function F(t) {
	return t.Replace("\![mark]", "");
}
talk T {
	\![mark]\![open,browser,https://x.org/] // note
	It's "fine".
}
