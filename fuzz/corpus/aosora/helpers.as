:function Greeting {
	return "\1\s[10]Hi {UserName()}.";
}
talk OnBoot {
	0:\s[5]{Greeting()}
	1:\s[{face}13]\C\{scope}
	>Next : x == 1
	%{ local n = "\y"; }
}
